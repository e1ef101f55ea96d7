#pragma once
// CAboutDlg: the About box (modal, command 57664) on template 100, as plain form logic: the
// version and build, the build date, the year of the copyright line (control 1000's text is its
// format) and the product name, written into the controls when the box opens.

#include <array>
#include <string>

#include "app/KorvaneIdentity.h"
#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

class CAboutDlg : public utTaskPanelDlg {
public:
    enum Control : int {
        IdIcon = 2079,
        IdVersion = 1070,
        IdBuildDate = 1071,
        IdProduct = 1072,
        IdSpare = 1073,
        IdCaption = 1129,
        IdSubCaption = 1130,
        IdInfo = 1718,
        IdCopyright = 1000,
        IdOk = 1,
    };
    static constexpr int kTemplateId = 100;
    static utDialogTemplate Template();
    // Registers the template (once).
    static void Register();

    // How the 3D view renders, as it reports it (none without a 3D view).
    explicit CAboutDlg(AboutRenderer renderer = AboutRenderer::None);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    // The four texts bound to controls 1070 to 1073.
    const std::array<std::string, 4>& Texts() const { return m_texts; }

private:
    AboutRenderer m_renderer;
    std::array<std::string, 4> m_texts;
};
