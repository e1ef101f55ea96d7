// The skin progress window's update against the message pump it runs at every update: a long
// operation calls SetPercentProgress per piece of work, so the update must cost little beyond the
// pump itself. The floor is the same status bar's pump alone, in the same run; the window paints
// into its picture and the surface copies it, as the shell's does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "app/uiSkinProgress.h"
#include "foundation/services/utTimerHost.h"

namespace {

// A status bar whose pump dispatches a few waiting messages, each putting itself back, as an idle
// event loop's timers and paint requests do.
class BenchStatusBar : public uiProgressSurface {
public:
    BenchStatusBar()
    {
        for (int i = 0; i < 4; ++i)
            m_queue.push_back([this, i] { m_work += i; });
    }
    bool HasStatusBar() const override { return true; }
    utRect PaneRect() const override { return {0, 0, 420, 20}; }
    std::string PaneText() const override { return m_text; }
    void SetPaneText(const std::string& text) override { m_text = text; }
    void RepaintStatusBar() override {}
    int TextWidth(const std::string& text) const override { return 7 * static_cast<int>(text.size()); }
    void ShowBar(const utRect& rect, const uiPixelImage& picture) override
    {
        m_rect = rect;
        m_copy = picture.pixels; // the shell copies the picture into its widget's image
    }
    void HideBar() override {}
    void ShowCancelButton(const utRect&) override {}
    void HideCancelButton() override {}
    bool IsCancelButtonHeld() const override { return false; }
    bool TakeCancelClick() override { return false; }
    void PumpMessages() override
    {
        for (std::size_t n = m_queue.size(); n > 0; --n) {
            std::function<void()> message = std::move(m_queue.front());
            m_queue.pop_front();
            message();
            m_queue.push_back(std::move(message));
        }
        benchmark::DoNotOptimize(m_work);
    }

private:
    std::deque<std::function<void()>> m_queue;
    std::string m_text;
    utRect m_rect;
    std::vector<std::uint32_t> m_copy;
    std::int64_t m_work = 0;
};

struct Scope {
    Scope() { replaced = InstallProgressSurface(&bar); }
    ~Scope() { InstallProgressSurface(replaced); }
    BenchStatusBar bar;
    uiProgressSurface* replaced = nullptr;
};

void BM_ProgressBarePump(benchmark::State& state)
{
    Scope scope;
    for (auto _ : state)
        scope.bar.PumpMessages();
}
BENCHMARK(BM_ProgressBarePump);

// The same percentage again and again (the bar does not move): text and geometry checked, pumped.
void BM_ProgressSetPercentUnchanged(benchmark::State& state)
{
    Scope scope;
    auto window = uiSkinProgress::OpenPercentage("Calculating toolpath", 100, 1, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(window->SetPercentProgress(42));
}
BENCHMARK(BM_ProgressSetPercentUnchanged);

// A new percentage every call: the pane text rewritten and the bar painted again.
void BM_ProgressSetPercentMoving(benchmark::State& state)
{
    Scope scope;
    auto window = uiSkinProgress::OpenPercentage("Calculating toolpath", 100, 1, true);
    int percent = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window->SetPercentProgress(percent));
        percent = percent == 100 ? 0 : percent + 1;
    }
}
BENCHMARK(BM_ProgressSetPercentMoving);

} // namespace
