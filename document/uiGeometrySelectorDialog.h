#pragma once
// uiGeometrySelectorDialog: the modal dialog that edits a geometry filter for selecting vectors
// by rule. The window belongs to the application, whose modal loop shows it and edits the filter
// (RunModalDialog); without a loop the dialog answers cancel at once and the filter stays.

#include "foundation/services/utModalDialog.h"

class kcGeometryFilter;

class uiGeometrySelectorDialog : public utModalDialog {
public:
    static constexpr int TemplateId = 949;
    int GetTemplateId() const override { return TemplateId; }

    explicit uiGeometrySelectorDialog(kcGeometryFilter& filter) : m_filter(filter) {}
    int DoModal() { return RunModalDialog(*this); }

    kcGeometryFilter& GetFilter() const { return m_filter; }

private:
    kcGeometryFilter& m_filter;
};
