#include "cad/IKorvaneCadDocument.h"

namespace {
// Set and read on the user-interface thread only.
IKorvaneCadDocument* s_activeDocument = nullptr;
} // namespace

IKorvaneCadDocument* GetActiveCadDocument() { return s_activeDocument; }

IKorvaneCadDocument* InstallActiveCadDocument(IKorvaneCadDocument* document)
{
    IKorvaneCadDocument* previous = s_activeDocument;
    s_activeDocument = document;
    return previous;
}
