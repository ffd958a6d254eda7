#pragma once

// The program's resources: its string table, its dialog templates and its icon.

// Hands them to the layers below, as a module's resources are found through its handle; the
// program does so before anything else.
void InstallProgramResources();
