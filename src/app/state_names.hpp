// The parameter name of each kind of managed state. The dispatcher finds a
// state object by its type; the name only says, in the error text of a command
// that finds none, which one is missing. Two kinds may share a name (`cache`,
// `registry`) and are still never mixed up. A new kind of state adds its line.
#pragma once

#include <string_view>

namespace quellorn::db { class Db; class RecoveryNotice; }
namespace quellorn::pty { class PtyPool; }
namespace quellorn::fs { class HiveRoots; class FsWatchers; }
namespace quellorn::git { class RepoCache; }
namespace quellorn::cli { class CliRegistry; }
namespace quellorn::store { class RoomPresetRegistry; }
namespace quellorn::treesitter { class ParseCache; }
namespace quellorn::memory { class SupervisorRegistry; }
namespace quellorn::search { class ActiveSearches; }
namespace quellorn::app::commands { struct MemoryStartSettings; }

namespace quellorn::app {

template <class T>
struct StateName;  // not defined: a type used as managed state must name its parameter here

template <> struct StateName<pty::PtyPool> { static constexpr std::string_view value = "pool"; };
template <> struct StateName<db::Db> { static constexpr std::string_view value = "db"; };
template <> struct StateName<db::RecoveryNotice> { static constexpr std::string_view value = "notice"; };
template <> struct StateName<fs::HiveRoots> { static constexpr std::string_view value = "roots"; };
template <> struct StateName<fs::FsWatchers> { static constexpr std::string_view value = "watchers"; };
template <> struct StateName<git::RepoCache> { static constexpr std::string_view value = "cache"; };
template <> struct StateName<search::ActiveSearches> { static constexpr std::string_view value = "handles"; };
template <> struct StateName<treesitter::ParseCache> { static constexpr std::string_view value = "cache"; };
template <> struct StateName<cli::CliRegistry> { static constexpr std::string_view value = "registry"; };
template <> struct StateName<store::RoomPresetRegistry> { static constexpr std::string_view value = "registry"; };
template <> struct StateName<memory::SupervisorRegistry> { static constexpr std::string_view value = "supervisors"; };
template <> struct StateName<commands::MemoryStartSettings> { static constexpr std::string_view value = "supervisors"; };

}  // namespace quellorn::app
