#pragma once
// What the import subsystem installs at start-up: the outline tracer of the component outlines
// and relief islands (bitmap tracing with curve fitting, in place of the components' plain
// tracer), the makers of the depth-camera capture records (tags 14 and 15) and the PostScript
// reader with its fonts (InstallFileImporters). Calling it again does nothing more.

void RegisterImportServices();
