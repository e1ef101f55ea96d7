// Import readers still being built: each answers that nothing was read, so that the commands that
// dispatch to them can already be wired. A reader's own file replaces its entry here.

#include "document/KorvaneCadDoc.h"

bool KorvaneCadDoc::ReadK3x_file(const std::string&, const utPixelPoint*, bool) { return false; }
