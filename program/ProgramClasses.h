#pragma once
// Every registration function of the program's libraries, as start-up calls them: the stored
// classes, the output forms' templates and the libraries' own registrations.
void RegisterProgramClasses();
