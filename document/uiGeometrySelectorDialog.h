#pragma once
// uiGeometrySelectorDialog: the modal dialog that edits a geometry filter for selecting vectors
// by rule. The window belongs to the application, which installs the modal loop that shows it
// and edits the filter; without a loop the dialog answers cancel at once and the filter stays.

#include <functional>

class kcGeometryFilter;

class uiGeometrySelectorDialog {
public:
    // Runs the dialog until it closes and answers the button (IDOK 1, IDCANCEL).
    using ModalLoop = std::function<int(uiGeometrySelectorDialog&)>;
    static ModalLoop InstallModalLoop(ModalLoop loop);

    explicit uiGeometrySelectorDialog(kcGeometryFilter& filter) : m_filter(filter) {}
    int DoModal();

    kcGeometryFilter& GetFilter() const { return m_filter; }

private:
    kcGeometryFilter& m_filter;
};
