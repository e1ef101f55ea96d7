#pragma once
// The program's classes for gadget scripts (Lua 5.2 with its 5.1 compatibility, through luabind):
// the five registration functions, each of which registers its classes and functions into the
// global table of a state and answers true, or answers false and registers nothing when given no
// state; and RegisterScriptingClasses, which makes the five entries of the program-wide list of
// script classes (luaClassRegistration) once, in the order "luaProgressBar", "luaCombineMode",
// "luaMeshModel", "luaModelManager", "luaObjectNode" (read from the head, the list holds them the
// other way round). The script host (luaGadgetHost.h) walks that list for every state it makes.
//
// Lua and luabind stay inside this folder: nothing here names them but by the state's type.

struct lua_State;

bool RegisterProgressBarBinding(lua_State* state);
bool RegisterCombineModeBinding(lua_State* state);
bool RegisterReliefBinding(lua_State* state);
bool RegisterComponentManagerBinding(lua_State* state);
bool RegisterComponentBindings(lua_State* state);

// Makes the list's five entries the first time it runs; later calls do nothing. The program's
// start-up calls it with the other registrations (a static entry in a library would be dropped
// by the linker when nothing names its object file).
void RegisterScriptingClasses();
