// The show: title, three documents and the end picture, with fades between.
#pragma once

extern const char farewell_message[];

void show_issue();
void finish_show();

// The program's start-up: zeroed static storage and the console's first
// state, as the run-time does before the entry point.
void program_startup();
// The entry point: the command line is not its business. C linkage, as the
// DOS start-up (dos/start.S) calls it by name.
extern "C" int program_entry();
