#pragma once
// What the foundation libraries need of the application shell, as hooks the application fills in
// at start-up. Until it does, each answers a neutral default, so the libraries and their tests
// run without a window.

#include <functional>
#include <string>

class mcMaterialBlock;
class mcMaterialBlockInfo;

namespace AppServices {

struct Hooks {
    std::function<void()> hideSplashScreen;             // closes the splash window when shown
    std::function<std::string()> productName;           // the program's title
    std::function<std::string()> unitsName;             // text shown after a length
    std::function<mcMaterialBlock*()> jobMaterialBlock; // the job's material block, or null
    // The same block as the foundation reads it (mcMaterialBlock derives from mcMaterialBlockInfo).
    std::function<const mcMaterialBlockInfo*()> jobMaterialBlockInfo;
    std::function<void*()> mainWindow;                           // the main window, or null
    std::function<void(void* window, bool enable)> enableWindow; // enables or disables a window
};

// Replaces the installed hooks; empty members fall back to the defaults below.
void Install(Hooks hooks);
const Hooks& Installed();

} // namespace AppServices

// True when the open job's units are millimetres; a plain read of the program-wide flag.
bool IsMetric();
// Sets the program-wide units flag (the material block does when its units change).
void SetMetric(bool metric);

void HideSplashScreen();
std::string GetProductName(); // "Calvora" until the application installs its own
std::string GetUnitsName();   // "mm" or "inch" by IsMetric until installed
// The folder of the executable, ending with a separator.
std::string GetProgramFolder();
mcMaterialBlock* GetJobMaterialBlock(); // null until the application installs one
// The job's block through the foundation's interface (mcMaterialBlockInfo.h); null until installed.
const mcMaterialBlockInfo* GetJobMaterialBlockInfo();
// The parent of the program's message boxes; null until the application installs one.
void* GetMainWindow();

// The progress interface of long operations. Each call answers false when the user cancelled.
class utProgressBar {
public:
    virtual ~utProgressBar();
    virtual bool SetPercentProgress(int percent) = 0;
    virtual bool StepProgress() = 0;
    virtual bool IsCancelled() = 0;
    virtual void SetText(const std::string& text, bool redraw) = 0;
};

// The application's count of running long operations; above zero the user interface refuses commands.
int GetWorkingCount();

// Scope of a long operation: sets the caller's flag, disables the window and raises the working
// count; Cancel (run by the destructor too) undoes all three, once.
class utWorkingFlag {
public:
    explicit utWorkingFlag(bool* flag = nullptr, void* window = nullptr);
    ~utWorkingFlag();
    utWorkingFlag(const utWorkingFlag&) = delete;
    utWorkingFlag& operator=(const utWorkingFlag&) = delete;
    void Cancel();

private:
    bool* m_flag;
    void* m_window;
    bool m_active = true;
};
