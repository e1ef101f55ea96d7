#pragma once
// How a toolpath creation runs: from a form's Calculate, which shows the creation's questions and
// messages, or as a recalculation, which shows only those the creation always shows.

class utProgressBar;

struct mcCreationRun {
    bool interactive = false;          // a form's Calculate
    bool makePreview = false;          // the document's 2D preview of the result is replaced
    utProgressBar* progress = nullptr; // stepped and asked whether cancelled, when given
};
