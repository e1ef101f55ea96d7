// Opening the profile form offscreen against its floors, in the same run: the form made, its
// window built from the advanced template, initialised, shown and painted once, against an empty
// form on a template of the same size without controls, through the same steps (the goal: under
// 50 ms and at most twice that), and against the template's widgets made by Qt alone on a plain
// window of the size (the kind, place and caption of each control, nothing of the form), which
// is what the controls cost whoever makes them. The create shape form is opened through the same
// steps on a job with a relief of a million cells.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/qt/FormWindow.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/modelling/ModellingForms.h"
#include "forms/modelling/uiShapeForm.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utStringTable.h"
#include "platform/ProfileStore.h"
#include "platform/System.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

constexpr int kEmptyTemplate = 990276;
// The empty template takes the advanced template's size.
utDialogTemplate EmptyTemplate()
{
    const utDialogTemplate advanced = uiProfileMachineForm::AdvancedTemplate();
    return utDialogTemplate(kEmptyTemplate, advanced.cx, advanced.cy);
}

void OffscreenApplication()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char program[] = "bench_forms";
    static char* argv[] = {program, nullptr};
    // Never destroyed: Qt's statics go first at exit.
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    (void)app;
}

// The settings and the default tool files go to a folder of the run, never the user's.
struct Sandbox {
    Sandbox() : saved(ProfileStore::Program().GetPath())
    {
        setenv("CALVORA_DATA_DIR", (folder.path / "data").c_str(), 1);
        setenv("CALVORA_USER_FILES", (folder.path / "user").c_str(), 1);
        ProfileStore::Program().SetPath(folder.path / "profile.ini");
    }
    ~Sandbox() { ProfileStore::Program().SetPath(saved); }
    System::TemporaryFolderScope folder{"calvora-bench-forms-window-"};
    std::filesystem::path saved;
};

class EmptyForm : public utTaskPanelDlg {
public:
    int GetTemplateId() const override { return kEmptyTemplate; }
};

template <class Make> double OpenMs(Make make, int templateId)
{
    const auto start = std::chrono::steady_clock::now();
    {
        auto form = make();
        FormWindow window(*form, templateId);
        window.InitDialog();
        window.resize(window.TemplateSize());
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The template's controls as plain Qt widgets, placed at two pixels a dialog unit.
double PlainWidgetsMs(const utDialogTemplate& dialog)
{
    const auto start = std::chrono::steady_clock::now();
    {
        QWidget window;
        window.resize(2 * dialog.cx, 2 * dialog.cy);
        for (const utDialogControl& control : dialog.controls) {
            const QString text = control.textId ? QString::fromStdString(LoadStringId(control.textId)) : QString();
            QWidget* widget = nullptr;
            switch (control.kind) {
            case utControlKind::Button: widget = new QPushButton(text, &window); break;
            case utControlKind::CheckBox: widget = new QCheckBox(text, &window); break;
            case utControlKind::RadioButton: widget = new QRadioButton(text, &window); break;
            case utControlKind::GroupBox: widget = new QGroupBox(text, &window); break;
            case utControlKind::Edit: widget = new QLineEdit(text, &window); break;
            case utControlKind::ComboBox: {
                auto* combo = new QComboBox(&window);
                for (unsigned item : control.items)
                    combo->addItem(QString::fromStdString(LoadStringId(item)));
                widget = combo;
                break;
            }
            case utControlKind::ListBox:
            case utControlKind::ListControl: widget = new QListWidget(&window); break;
            case utControlKind::Slider: widget = new QSlider(Qt::Horizontal, &window); break;
            case utControlKind::Tab: widget = new QTabBar(&window); break;
            default: widget = new QLabel(text, &window); break;
            }
            widget->setGeometry(2 * control.rect.x, 2 * control.rect.y, 2 * control.rect.cx, 2 * control.rect.cy);
        }
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ProfileFormOpensAgainstAnEmptyWindow(benchmark::State& state)
{
    static Sandbox sandbox; // before the first look at the data folders, which caches them
    OffscreenApplication();
    RegisterToolpathForms();
    RegisterDialogTemplate(&EmptyTemplate);
    mcMaterialBlock block;
    block.SetBlock(true, 600, 600, 18, 0, {0, 0}, 0);
    const utJobHooks savedHooks = InstallJobHooks({{}, [&block] { return &block; }, [&block] { return &block; }});
    const utDialogTemplate advanced = uiProfileMachineForm::AdvancedTemplate();
    double form = 0, floor = 0, widgets = 0;
    for (auto _ : state) {
        form += OpenMs([] { return std::make_unique<uiProfileMachineForm>(nullptr, 0, true); },
                       uiProfileMachineForm::kTemplateAdvanced);
        floor += OpenMs([] { return std::make_unique<EmptyForm>(); }, kEmptyTemplate);
        widgets += PlainWidgetsMs(advanced);
    }
    state.counters["form_ms"] = form / state.iterations();
    state.counters["floor_ms"] = floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? form / floor : 0;
    state.counters["plain_widgets_ms"] = widgets / state.iterations();
    state.counters["ratio_to_widgets"] = widgets > 0 ? form / widgets : 0;
    InstallJobHooks(savedHooks);
}
BENCHMARK(BM_ProfileFormOpensAgainstAnEmptyWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_CreateShapeFormOpens(benchmark::State& state)
{
    static Sandbox sandbox;
    OffscreenApplication();
    RegisterModellingForms();
    mcMaterialBlock block;
    block.SetBlock(true, 200, 200, 10, 0, {0, 0}, 0);
    const utJobHooks savedHooks = InstallJobHooks({{}, [&block] { return &block; }, [&block] { return &block; }});
    {
        mcToolpathManager manager;
        KorvaneCadDoc document(&manager);
        if (!document.GetModelManager() || !document.GetModelManager()->CreateWorkingModel(1000 * 1000, false, false)) {
            state.SkipWithError("no working model");
        } else {
            double form = 0;
            for (auto _ : state)
                form += OpenMs([&document] { return std::make_unique<uiShapeForm>(&document, false); },
                               uiShapeForm::kTemplateId);
            state.counters["form_ms"] = form / state.iterations();
        }
    }
    InstallJobHooks(savedHooks);
}
BENCHMARK(BM_CreateShapeFormOpens)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
