/*
 * Takes over the name and both tools by moving them into the parcel, so the caller gives up its
 * tools; destruction deletes whatever tools no form has taken out by then.
 */
#include "forms/toolpath/uiToolpathDialogData.h"

#include <utility>

#include "tools/mcTool.h"

uiToolpathDialogData::uiToolpathDialogData(const GUID& toolpathId, const GUID& secondId, std::string name,
                                           std::unique_ptr<mcTool> tool, std::unique_ptr<mcTool> secondTool,
                                           int formMode, int templateId)
    : m_toolpathId(toolpathId), m_secondId(secondId), m_name(std::move(name)), m_tool(std::move(tool)),
      m_secondTool(std::move(secondTool)), m_formMode(formMode), m_templateId(templateId)
{
}

uiToolpathDialogData::~uiToolpathDialogData() = default;
