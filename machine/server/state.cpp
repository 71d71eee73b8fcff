// What a machine folder keeps between its servers (state.h): the core's part, which gathers what
// the facilities keep, and the file's.
#include "machine/server/state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <winbase.h>
#include "machine/machine.h"
#include "machine/server/core.h"
#include "machine/server/devices.h"
#include "machine/server/ras.h"
#include "machine/wire/config.h"
#include "machine/wire/devices.h"
#include "machine/wire/ras.h"
#include "machine/wire/services.h"

namespace sim::server {

namespace {

constexpr char kMagic[8] = {'M', 'A', 'C', 'H', 'I', 'N', 'E', '\x1a'};
constexpr std::size_t kHeaderBytes = sizeof kMagic + 4 + 8 + 8;
// The registry's root keys, and how deep its keys go, as Windows has it.
const wchar_t* const kRoots[] = {L"HKEY_CLASSES_ROOT", L"HKEY_LOCAL_MACHINE", L"HKEY_USERS"};
constexpr std::size_t kMaxKeyDepth = 512;

std::uint64_t Hash(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// The components of a key's path that a machine can keep: a root key, then names, not deeper than
// Windows allows. Empty when the path is not one.
std::vector<std::wstring> KeptKeyPath(const std::wstring& path) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (parts.size() <= kMaxKeyDepth) {
        std::size_t end = path.find(L'\\', start);
        std::wstring part = path.substr(start, end == std::wstring::npos ? end : end - start);
        if (part.empty()) return {};
        parts.push_back(std::move(part));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    bool root = false;
    for (const wchar_t* r : kRoots) root = root || parts[0] == r;
    if (!root || parts.size() > kMaxKeyDepth) return {};
    return parts;
}

// Every key from the roots down, each before its subkeys.
std::vector<std::wstring> KeyPaths(Registry& registry) {
    std::vector<std::wstring> paths;
    std::vector<std::pair<std::wstring, std::size_t>> todo;  // path, depth
    for (const wchar_t* r : kRoots) todo.emplace_back(r, 1);
    std::reverse(todo.begin(), todo.end());
    while (!todo.empty()) {
        auto [path, depth] = std::move(todo.back());
        todo.pop_back();
        paths.push_back(path);
        if (depth == kMaxKeyDepth) continue;
        auto subkeys = registry.SubKeys(path);
        for (auto it = subkeys.rbegin(); it != subkeys.rend(); ++it)
            todo.emplace_back(path + L"\\" + *it, depth + 1);
    }
    return paths;
}

struct Key {
    std::wstring path;
    std::vector<std::pair<std::wstring, RegValue>> values;
};

// What a file holds, read and checked whole before any of it is loaded.
struct Staged {
    std::string config;
    std::vector<Key> keys;
    std::vector<ServiceConfig> services;
    std::vector<std::pair<std::wstring, RasEntryRecord>> entries;
    std::vector<DeviceNode> nodes;
};

bool ReadKeys(wire::Reader& r, std::vector<Key>& keys) {
    std::uint32_t count = 0;
    if (!r.U32(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        Key k;
        std::uint32_t values = 0;
        if (!r.Text(k.path) || KeptKeyPath(k.path).empty() || !r.U32(values)) return false;
        for (std::uint32_t v = 0; v < values; ++v) {
            std::wstring name;
            RegValue value;
            std::string data;
            if (!r.Text(name) || !r.U32(value.type) || !r.Blob(data)) return false;
            value.data.assign(data.begin(), data.end());
            k.values.emplace_back(std::move(name), std::move(value));
        }
        keys.push_back(std::move(k));
    }
    return true;
}

bool ReadServices(wire::Reader& r, std::vector<ServiceConfig>& services) {
    std::uint32_t count = 0;
    if (!r.U32(count)) return false;
    std::set<std::wstring> names;
    for (std::uint32_t i = 0; i < count; ++i) {
        ServiceConfig c;
        if (!wire::GetConfig(r, c) || ServiceDb::Refusal(c) != 0 ||
            !names.insert(Lower(c.name)).second)
            return false;
        services.push_back(std::move(c));
    }
    return true;
}

bool ReadEntries(wire::Reader& r, std::vector<std::pair<std::wstring, RasEntryRecord>>& entries) {
    std::uint32_t count = 0;
    if (!r.U32(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::wstring key;
        RasEntryRecord entry;
        if (!r.Text(key) || key.find(L'|') == std::wstring::npos || Lower(key) != key ||
            !wire::ReadEntry(r, entry))
            return false;
        entries.emplace_back(std::move(key), entry);
    }
    return true;
}

// The installed devices: unique instance IDs, each parent one of them (or the root) and no node
// its own ancestor. They are numbered afresh in their order, not present, without a problem.
bool ReadDevices(wire::Reader& r, std::vector<DeviceNode>& nodes) {
    if (!wire::ReadNodes(r, nodes, nullptr)) return false;
    std::map<DWORD, DWORD> number;  // saved devInst -> new
    std::set<std::wstring> ids;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].devInst == 0 || nodes[i].spec.instanceId.empty() ||
            !number.emplace(nodes[i].devInst, static_cast<DWORD>(i + 1)).second ||
            !ids.insert(Lower(nodes[i].spec.instanceId)).second)
            return false;
    }
    for (DeviceNode& n : nodes) {
        if (n.parent != 0) {
            auto p = number.find(n.parent);
            if (p == number.end()) return false;
            n.parent = p->second;
        }
        n.devInst = number[n.devInst];
        n.present = false;
        n.problem = 0;
    }
    // 0: not walked, 1: on the walk, 2: reaches the root.
    std::vector<std::uint8_t> state(nodes.size() + 1, 0);
    for (std::size_t i = 1; i <= nodes.size(); ++i) {
        std::vector<DWORD> walk;
        DWORD at = static_cast<DWORD>(i);
        while (at != 0 && state[at] == 0) {
            state[at] = 1;
            walk.push_back(at);
            at = nodes[at - 1].parent;
        }
        if (at != 0 && state[at] == 1) return false;
        for (DWORD w : walk) state[w] = 2;
    }
    return true;
}

}  // namespace

std::string Core::KeptState() {
    wire::Writer w;
    w.Blob(configBytes_);
    std::vector<std::wstring> paths = KeyPaths(registry_);
    w.U32(static_cast<std::uint32_t>(paths.size()));
    for (const std::wstring& path : paths) {
        auto names = registry_.ValueNames(path);
        w.Text(path).U32(static_cast<std::uint32_t>(names.size()));
        for (const std::wstring& name : names) {
            RegValue value;
            registry_.GetValue(path, name, &value);
            w.Text(name).U32(value.type).Blob(std::string(value.data.begin(), value.data.end()));
        }
    }
    std::vector<ServiceConfig> services = services_->Configs();
    w.U32(static_cast<std::uint32_t>(services.size()));
    for (const ServiceConfig& c : services) wire::PutConfig(w, c);
    const auto& entries = ras_->Book().Entries();
    w.U32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [key, entry] : entries) {
        w.Text(key);
        wire::WriteEntry(w, entry);
    }
    // Installed, not plugged in: the hardware is not the machine's to keep.
    std::vector<DeviceNode> nodes = devices_->Tree().Nodes();
    for (DeviceNode& n : nodes) {
        n.present = false;
        n.problem = 0;
        n.spec.model = nullptr;
    }
    wire::WriteNodes(w, nodes);
    return w.Bytes();
}

bool Core::RestoreKeptState(const std::string& bytes, std::string* why) {
    if (served_) {
        *why = "the machine already serves";
        return false;
    }
    Staged s;
    wire::Reader r(bytes);
    Config config;
    if (!r.Blob(s.config) || (!s.config.empty() && !wire::DecodeConfig(s.config, config))) {
        *why = "its configuration is damaged";
        return false;
    }
    const std::pair<const char*, bool> parts[] = {
        {"its registry is damaged", ReadKeys(r, s.keys)},
        {"its services are damaged", ReadServices(r, s.services)},
        {"its phone book is damaged", ReadEntries(r, s.entries)},
        {"its devices are damaged", ReadDevices(r, s.nodes)},
    };
    for (const auto& [what, ok] : parts) {
        if (!ok) {
            *why = what;
            return false;
        }
    }
    if (!r.AtEnd()) {
        *why = "it goes on past its end";
        return false;
    }
    // Everything checked: nothing below can fail.
    configBytes_ = std::move(s.config);
    for (const Key& k : s.keys) {
        registry_.CreateKey(k.path);
        for (const auto& [name, value] : k.values) registry_.SetValue(k.path, name, value);
    }
    for (const ServiceConfig& c : s.services) services_->Install(c);
    for (const auto& [key, entry] : s.entries) ras_->Book().RestoreEntry(key, entry);
    devices_->Tree().Mirror(s.nodes)();
    return true;
}

std::string StatePath(const std::string& folder) {
    return folder + "/machine.state";
}

std::string EncodeMachineState(Core& core) {
    std::string payload = core.KeptState();
    if (payload.size() > kMaxStateBytes) return {};
    wire::Writer header;
    header.U32(kStateVersion).U64(payload.size()).U64(Hash(payload));
    return std::string(kMagic, sizeof kMagic) + header.Bytes() + payload;
}

bool DecodeMachineState(const std::string& bytes, Core& core, std::string* why) {
    if (bytes.size() < sizeof kMagic || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic)) {
        *why = "it is not a machine's state";
        return false;
    }
    std::string head = bytes.substr(sizeof kMagic, kHeaderBytes - sizeof kMagic);
    wire::Reader r(head);
    std::uint32_t version = 0;
    std::uint64_t length = 0, hash = 0;
    if (!r.U32(version) || !r.U64(length) || !r.U64(hash)) {
        *why = "it is cut short";
        return false;
    }
    if (version != kStateVersion) {
        *why = "its version " + std::to_string(version) + " is not this server's " +
               std::to_string(kStateVersion);
        return false;
    }
    if (length > kMaxStateBytes) {
        *why = "it is larger than a machine's state";
        return false;
    }
    if (bytes.size() - kHeaderBytes != length) {
        *why = bytes.size() - kHeaderBytes < length ? "it is cut short" : "it goes on past its end";
        return false;
    }
    std::string payload = bytes.substr(kHeaderBytes);
    if (Hash(payload) != hash) {
        *why = "it is damaged (its hash does not match)";
        return false;
    }
    return core.RestoreKeptState(payload, why);
}

std::string SaveMachineState(const std::string& folder, Core& core) {
    const std::string path = StatePath(folder), temp = path + ".new";
    auto failed = [&](const std::string& what) {
        unlink(temp.c_str());
        return "machine_server: the machine's state could not be saved in " + path + " (" + what +
               "); the state saved before stays";
    };
    std::string bytes = EncodeMachineState(core);
    if (bytes.empty()) return failed("it is larger than a machine's state");
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return failed(std::strerror(errno));
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string error = n < 0 ? std::strerror(errno) : "the disk took nothing";
            close(fd);
            return failed(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) return failed(std::strerror(errno));
    if (rename(temp.c_str(), path.c_str()) != 0) return failed(std::strerror(errno));
    // The rename itself reaches the disk with the folder.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return "";
}

std::string LoadMachineState(const std::string& folder, Core& core) {
    const std::string path = StatePath(folder);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) return "";
    std::string bytes, why;
    struct stat st {};
    if (fd < 0) {
        why = std::strerror(errno);
    } else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a file";
    } else if (static_cast<std::uint64_t>(st.st_size) > kHeaderBytes + kMaxStateBytes) {
        why = "it is larger than a machine's state";
    } else {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    if (fd >= 0) close(fd);
    if (why.empty() && DecodeMachineState(bytes, core, &why)) return "";
    const std::string aside = path + ".refused";
    rename(path.c_str(), aside.c_str());
    return "machine_server: the machine's saved state " + path + " is refused (" + why +
           "); the machine starts fresh, the file is kept as " + aside;
}

}  // namespace sim::server
