// What a machine folder keeps between its servers: what Windows keeps on disk (the registry, with
// the COM-port database in it, the services' database, RAS's phone book, the installed devices
// and the machine's configuration) is saved in "<folder>/machine.state" when the server ends and
// loaded by the next server of the folder. A save writes a new file beside it, flushes it to the
// disk and renames it over the old one, so that a server killed while saving leaves the previous
// state whole. A file that is damaged, cut short, too large or of an unknown version is refused
// as a whole: the machine starts fresh and the file is kept aside as "machine.state.refused".
//
// A start of the server is not a start of the machine's Windows: the services come back stopped,
// the devices installed but not present until their hardware is plugged in again.
//
// The file: the 8 bytes "MACHINE\x1a", u32 version, u64 the payload's length, u64 its FNV-1a
// hash, then the payload (Core::KeptState).
#pragma once

#include <cstdint>
#include <string>

namespace sim::server {

class Core;

inline constexpr std::uint32_t kStateVersion = 1;
// The largest payload a save writes and a load reads.
inline constexpr std::uint64_t kMaxStateBytes = 64u << 20;

std::string StatePath(const std::string& folder);

// The file's bytes for what the core keeps (empty when they would exceed kMaxStateBytes).
std::string EncodeMachineState(Core& core);
// Loads a file's bytes into a core that has served no one: false, with the reason and the core
// as it was, when they are refused.
bool DecodeMachineState(const std::string& bytes, Core& core, std::string* why);

// Saves the core's state in the folder: the line for the server's log when it could not (the
// previous state then stays as it was), else "".
std::string SaveMachineState(const std::string& folder, Core& core);
// Loads the folder's state into a fresh core: the line for the server's log when a state file
// was there and was refused, else "" (loaded, or no state yet).
std::string LoadMachineState(const std::string& folder, Core& core);

}  // namespace sim::server
