// How a service's status and a list of names travel between a program and the machine server.
#pragma once

#include <string>
#include <vector>

#include <winsvc.h>
#include "machine/services.h"
#include "machine/wire/wire.h"

namespace sim::wire {

inline void PutStatus(Writer& w, const SERVICE_STATUS_PROCESS& s) {
    w.U32(s.dwServiceType).U32(s.dwCurrentState).U32(s.dwControlsAccepted);
    w.U32(s.dwWin32ExitCode).U32(s.dwServiceSpecificExitCode).U32(s.dwCheckPoint);
    w.U32(s.dwWaitHint).U32(s.dwProcessId).U32(s.dwServiceFlags);
}

inline bool GetStatus(Reader& r, SERVICE_STATUS_PROCESS& s) {
    std::uint32_t v[9];
    for (auto& x : v)
        if (!r.U32(x)) return false;
    s = SERVICE_STATUS_PROCESS{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    return true;
}

inline void PutNames(Writer& w, const std::vector<std::wstring>& names);
inline bool GetNames(Reader& r, std::vector<std::wstring>& names, std::uint32_t limit = 4096);

// A service's configuration: texts name and display name, u32 type, start type and error
// control, text binary path, the dependencies' names, text account.
inline void PutConfig(Writer& w, const ServiceConfig& c) {
    w.Text(c.name).Text(c.displayName).U32(c.type).U32(c.startType).U32(c.errorControl);
    w.Text(c.binaryPath);
    PutNames(w, c.dependencies);
    w.Text(c.account);
}

inline bool GetConfig(Reader& r, ServiceConfig& c) {
    return r.Text(c.name) && r.Text(c.displayName) && r.U32(c.type) && r.U32(c.startType) &&
           r.U32(c.errorControl) && r.Text(c.binaryPath) && GetNames(r, c.dependencies) &&
           r.Text(c.account);
}

inline void PutNames(Writer& w, const std::vector<std::wstring>& names) {
    w.U32(static_cast<std::uint32_t>(names.size()));
    for (const auto& n : names) w.Text(n);
}

// At most `limit` names: a count past what the payload can hold fails.
inline bool GetNames(Reader& r, std::vector<std::wstring>& names, std::uint32_t limit) {
    std::uint32_t count = 0;
    if (!r.U32(count) || count > limit) return false;
    names.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::wstring n;
        if (!r.Text(n)) return false;
        names.push_back(std::move(n));
    }
    return true;
}

}  // namespace sim::wire
