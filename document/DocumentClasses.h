#pragma once
// The stored classes of the job document, with those of every library below it, made known by name
// to the archive. Start-up calls this once before any file is read; calling it again does nothing.

void RegisterDocumentClasses();
