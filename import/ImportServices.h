#pragma once
// What the import subsystem installs at start-up: the outline tracer of the component outlines
// and relief islands (bitmap tracing with curve fitting, in place of the components' plain
// tracer), the makers of the depth-camera capture records (tags 14 and 15), the PostScript
// reader with its fonts, and the reader of DXF and DWG drawings with its audit dialog's template
// (InstallFileImporters). Calling it again does nothing more.

void RegisterImportServices();
