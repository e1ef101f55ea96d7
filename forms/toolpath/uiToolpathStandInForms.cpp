/*
 * Keeps a pocket's settings and two tools between loading and calculation: LoadFromToolpath fills
 * the three records from an existing toolpath, and Calculate builds a toolpath from them.
 */
#include "forms/toolpath/uiToolpathStandInForms.h"

#include "tools/mcTool.h"

uiPocketMachineForm::uiPocketMachineForm(int flags, int inlayMode, bool headers)
    : m_flags(flags), m_inlayMode(inlayMode), m_headers(headers)
{
}

bool uiPocketMachineForm::LoadFromToolpath(mcToolpath* toolpath)
{
    return ReadPocketParameters(toolpath, m_settings, m_tool, m_clearanceTool);
}

int uiPocketMachineForm::GetTemplateId() const { return m_settings.params.m_showAdvancedOptions ? 277 : 600; }

int uiPocketMachineForm::GetCaptionId() const { return m_inlayMode != 0 ? 691 : 352; }

mcToolpath* uiPocketMachineForm::Calculate(const mcToolpathPosData& posData, utProgressBar* progress)
{
    // The main tool is required, so none gives no toolpath; a missing clearance tool is passed on
    // as null.
    if (!m_tool)
        return nullptr;
    return mcCreatePocketToolpath(m_settings, posData, m_tool.get(), m_clearanceTool.get(),
                                  {.interactive = true, .makePreview = true, .progress = progress});
}
