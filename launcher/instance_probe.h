// SPDX-License-Identifier: GPL-3.0-or-later
// Detecting a launcher that already serves on the port.
#pragma once

#include <chrono>

// Sends GET /qx-ping to 127.0.0.1:`port` and waits for the status line of an
// HTTP answer, all within `limit`. Any HTTP answer counts, whatever its
// status and whoever sent it.
bool instance_answers(unsigned short port, std::chrono::milliseconds limit);
