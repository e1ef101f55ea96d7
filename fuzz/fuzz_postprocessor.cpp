// Post-processor definitions (.pp files), as users write and edit them: read, and when
// accepted, a few moves written through them. A rejected file must always say why in a box,
// except for a SCRIPT line, which is refused without one.
#include <algorithm>
#include <cctype>
#include <string>

#include "foundation/params/utParameterList.h"
#include "fuzz/FuzzSupport.h"
#include "output/mcConfigPostProcessor.h"
#include "platform/MessageBox.h"

namespace {

bool MentionsScript(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text.find("SCRIPT") != std::string::npos;
}

mcOutputMove Move(int kind, double x, double y, double z)
{
    mcOutputMove m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.z = z;
    m.arcStartX = x - 5;
    m.arcStartY = y;
    m.arcCentreX = x - 2.5;
    m.arcCentreY = y;
    m.arcMidX = x - 2.5;
    m.arcMidY = y + 2.5;
    m.arcRadius = 2.5;
    m.arcSweep = 180;
    m.dwell = 1;
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RecordingMessageHandler boxes;
    static const bool installed = (InstallMessageHandler(&boxes), true);
    (void)installed;
    boxes.Clear();
    const auto path = fuzz::ScratchFile("post.pp", data, size);
    mcConfigPostProcessor pp(path.string());
    if (pp.LoadFailed()) {
        if (boxes.Boxes().empty() && !MentionsScript(data, size))
            __builtin_trap(); // a file refused without a word
        return 0;
    }
    mcToolpathInfo info;
    info.SetFileName((path.parent_path() / "out.nc").string());
    info.m_posData.SetHome(0, 0, 20);
    info.m_toolData.m_feedRate = 1000;
    info.m_toolData.m_plungeRate = 300;
    info.m_toolData.m_spindleSpeed = 18000;
    info.m_toolData.m_toolNumber = 1;
    info.m_notes = "one\r\ntwo";
    utParameterList params;
    if (pp.Begin(&info, nullptr, &params)) {
        const int kinds[] = {omRapid, omPlunge, omFeed, omArcClockwise, omArcAntiClockwise, omDwell, omRetract};
        int i = 0;
        for (int kind : kinds) {
            ++i;
            if (!pp.Move(Move(kind, 10.0 * i, 5, kind == omRapid || kind == omRetract ? 6 : -1), i == 1, nullptr))
                break;
        }
        info.m_toolData.m_toolNumber = 2;
        pp.StartToolpath(&info);
        pp.Move(Move(omRapid, 1, 1, 6), true, nullptr);
    }
    pp.End();
    return 0;
}
