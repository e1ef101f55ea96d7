#pragma once
// The stored classes of the 3D view's library (planes and cylinders), made known to the archive
// after those of the libraries below. Safe to call again.
void RegisterView3dClasses();
