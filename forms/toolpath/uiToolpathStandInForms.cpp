#include "forms/toolpath/uiToolpathStandInForms.h"

#include "tools/mcTool.h"

uiChamfrelForm::uiChamfrelForm(bool headers) : m_headers(headers) {}

bool uiChamfrelForm::LoadFromToolpath(mcToolpath* toolpath)
{
    return ReadChamfrelParameters(toolpath, m_settings, m_carvingTool, m_flatTool);
}

mcToolpath* uiChamfrelForm::Calculate(const mcToolpathPosData& posData, utProgressBar* progress)
{
    if (!m_carvingTool)
        return nullptr;
    return mcCreateChamfrelToolpath(m_settings, posData, m_carvingTool.get(), m_flatTool.get(),
                                    {.interactive = true, .makePreview = true, .progress = progress});
}
