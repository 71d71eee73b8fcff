// The machine server's saved state read from arbitrary bytes, as a file (its header and hash
// checked) and as the payload alone (so that changed bytes reach the parts the hash guards). The
// load must never crash, and a state it takes must come back whole: what it keeps, saved and
// loaded again, gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/server/core.h"
#include "machine/server/state.h"

namespace {

struct NoSpawner : sim::server::Spawner {
    int Spawn(const sim::server::SpawnSpec&) override { return -1; }
    void Kill(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    NoSpawner spawner;
    for (bool asFile : {true, false}) {
        sim::server::Core core("/nonexistent", spawner);
        std::string why;
        bool loaded = asFile ? sim::server::DecodeMachineState(bytes, core, &why)
                             : core.RestoreKeptState(bytes, &why);
        if (!loaded) {
            if (why.empty()) __builtin_trap();
            continue;
        }
        const std::string kept = sim::server::EncodeMachineState(core);
        sim::server::Core again("/nonexistent", spawner);
        if (!sim::server::DecodeMachineState(kept, again, &why) ||
            sim::server::EncodeMachineState(again) != kept)
            __builtin_trap();
    }
    return 0;
}
