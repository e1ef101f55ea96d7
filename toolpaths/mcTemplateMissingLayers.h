#pragma once
// The question that loading toolpath templates asks when the job lacks layers they name: create
// the layers, leave out the templates whose layers are missing, or keep them all. The window that
// asks it belongs to the toolpath forms, which install it here; without one the answer is the
// choice the user made last time (section "uiTemplateMissingLayersDialog", "DefaultOption"; keep
// all when none), so loading runs headless.

#include <functional>
#include <string>
#include <vector>

namespace mcMissingLayers {
enum Choice : int { CreateLayers = 0, LeaveOutTemplates = 1, KeepAll = 2 };
} // namespace mcMissingLayers

inline constexpr const char* kMissingLayersSection = "uiTemplateMissingLayersDialog";
inline constexpr const char* kMissingLayersDefaultKey = "DefaultOption";

// Asks over the missing layer names (in the templates' order, each once) and answers the choice:
// 0 create the layers, 1 leave out the templates, anything else keep them all.
using mcMissingLayersQuestion = std::function<int(const std::vector<std::string>& missingLayers)>;
// Replaces the installed question (an empty one: none) and answers the one it replaced.
mcMissingLayersQuestion InstallMissingLayersQuestion(mcMissingLayersQuestion question);
// The installed question's answer, or the stored default without one.
int AskMissingLayers(const std::vector<std::string>& missingLayers);
// The answer when nobody can be asked: the stored "DefaultOption", keep all when none.
int StoredMissingLayersChoice();
