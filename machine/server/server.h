// The machine server's host process: one per machine folder. It listens on
// "<folder>/server.sock" (the folder private to the user, the socket mode 0600), serves every
// client from one thread, starts the built programs as host processes, and exits by itself once
// it has served someone and has had no client and no running process for a while (so that
// commands typed one after another share one server).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "machine/waits.h"

namespace sim::server {

struct Options {
    std::string folder;
    // A connected socket that is the server's first client (the one that started it), or -1.
    int firstClientFd = -1;
    ClockMode mode = ClockMode::Real;
    double speed = 1.0;
    // How long (host milliseconds, whatever the clock) it waits for a client after its last
    // client left and its last process ended, before it ends.
    int lingerMs = 3000;
    // Its standard output and error go to "<folder>/server.log" (begun anew) once the folder is
    // its own.
    bool log = false;
    // The built programs: image file name and host executable.
    std::vector<std::pair<std::wstring, std::wstring>> programs;
};

// Serves until the server is finished or asked to stop. The exit status: 0, 2 when another
// server already runs for the folder, 1 when the folder or the socket could not be made.
int Serve(const Options& options);

}  // namespace sim::server
