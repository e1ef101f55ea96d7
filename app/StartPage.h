#pragma once
// The start page the main frame shows while no job is open, built into its toolbox: new and
// open, the recent jobs, the application commands and the tutorial folder's groups (StartPageScan).
// It keeps the file list that commands 33400..33499 open.

#include <string>
#include <vector>

#include "app/KorvaneToolbox.h"
#include "app/StartPageScan.h"
#include "app/StartupTaskPanelPaintManager.h"
#include "foundation/files/utFFL.h"

class KorvaneAppToolbox;
struct KorvaneTaskPanelGroup;

class StartPage {
public:
    static constexpr int kTable = 154;
    // Left, top (the logo's room), right, bottom, and the space between groups.
    static constexpr KorvaneTaskPanel::Margins kPanelMargins{10, 132, 10, 20, 10};
    static constexpr int kRecentGroup = 155;
    static constexpr unsigned kFirstRecentCommand = 57616;
    static constexpr int kRecentImage = 57616;
    static constexpr unsigned kTextNoRecentJobs = 156;
    static constexpr unsigned kTextVideoPrefix = 990;

    // Empties the toolbox, gives it the start page's painter (kept by the page, which must outlive
    // the toolbox) and builds the page; false when a group cannot be added.
    bool Build(KorvaneAppToolbox& toolbox, const std::vector<std::string>& recentFiles,
               const std::string& tutorialFolder);
    // Group 155 from the recent-file list: an item per named entry, or text 156 without entries.
    static void FillRecentFiles(KorvaneTaskPanelGroup& group, const std::vector<std::string>& recentFiles);
    // Commands 33400..33499 (StartPageScan::OpenEntry).
    bool Open(int commandId, bool busy, const StartPageScan::Actions& actions) const
    {
        return StartPageScan::OpenEntry(m_files, commandId, busy, actions);
    }
    const utFFL& GetFiles() const { return m_files; }

private:
    utFFL m_files;
    StartupTaskPanelPaintManager m_painter = StartupTaskPanelPaintManager::ForStartPage(false, 96);
};
