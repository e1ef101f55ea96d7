#pragma once
// The parcel in which a toolpath form hands its whole state to the form that replaces it (the same
// form in its other layout, or the tabs form and back): the form's settings as named parameters,
// the ids, the name, the tools and the template the rebuilt form is shown under. The parcel owns
// its tools until a form takes them; destroyed without being handed on, it deletes them.

#include <memory>
#include <string>

#include "foundation/params/utParameterObject.h"
#include "platform/Guid.h"
#include "tools/mcTool.h"

class uiToolpathDialogData : public utParameterObject {
public:
    uiToolpathDialogData(const GUID& toolpathId, const GUID& secondId, std::string name, std::unique_ptr<mcTool> tool,
                         std::unique_ptr<mcTool> secondTool, int formMode, int templateId);
    ~uiToolpathDialogData() override;
    uiToolpathDialogData(const uiToolpathDialogData&) = delete;
    uiToolpathDialogData& operator=(const uiToolpathDialogData&) = delete;

    const GUID& GetToolpathId() const { return m_toolpathId; }
    // The pocket form's calculation group; nil from the profile form.
    const GUID& GetSecondId() const { return m_secondId; }
    const std::string& GetName() const { return m_name; }
    const mcTool* GetTool() const { return m_tool.get(); }
    const mcTool* GetSecondTool() const { return m_secondTool.get(); }
    // The rebuilding form takes the tools; the parcel holds none afterwards.
    std::unique_ptr<mcTool> TakeTool() { return std::move(m_tool); }
    std::unique_ptr<mcTool> TakeSecondTool() { return std::move(m_secondTool); }
    int GetFormMode() const { return m_formMode; }
    // The template the packing form was shown with, which the rebuilt form is shown under.
    int GetTemplateId() const { return m_templateId; }

private:
    GUID m_toolpathId;
    GUID m_secondId;
    std::string m_name;
    std::unique_ptr<mcTool> m_tool;
    std::unique_ptr<mcTool> m_secondTool;
    int m_formMode;
    int m_templateId;
};
