#pragma once
// The text subsystem's block maker behind txtAutoLayoutData::CreateTextBlock: the font of the
// settings, a block of the text on a straight baseline, fitted into the text box (auto layout) or
// placed at the anchor, with the settings stored on it. RegisterTextClasses installs it.

#include <memory>
#include <string>

#include "cad/txtAutoLayoutData.h"

class txtBlock;

// None for an empty text or font name, a font that cannot be made, a block without a base curve,
// auto layout without a text box of some width and height, or placement without a height above 0
// or an anchor. Every failure is a plain none: the callers tell the user.
std::unique_ptr<txtBlock> txtMakeTextBlock(const txtAutoLayoutData& settings, const std::string& text);
