// Loading a file as the job: the steps that the open commands, the file
// hand-over, the transfer file and the start file share.
#pragma once

#include <string>

// The common steps: the job file becomes path and the loaded-job state
// converts it; sessionLogText goes to the session log. The job's own
// parameter files are not read here.
void LoadJobFile(const std::string& path, const char* sessionLogText);

// Loads gJobFile, the file named on the command line, with its own
// parameter files; a file that does not open is forgotten. Called once the
// main window has been made. A sequence already pushed at start (the connect
// sequence) keeps running: the loaded job becomes the state it returns to.
void LoadStartupFile();
