// Turning the crash records of earlier runs into reports.
#pragma once

#include <filesystem>

#include "platform/error_reporting/client.hpp"
#include "platform/error_reporting/crash_record.hpp"

namespace quellorn::platform::error_reporting {

// The event for a crash record: the signal as the exception, the frames from the faulting
// instruction outwards, the release, start time and modules of the crashed run.
Event crash_event(const PendingCrash& crash);

// Queues a report for every record in `folder`. A record is deleted once the server has
// answered for it; one that could not be delivered stays for the next start.
void send_pending_crashes(Client& client, const std::filesystem::path& folder);

}  // namespace quellorn::platform::error_reporting
