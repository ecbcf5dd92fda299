// The update check: a listing of the update server, fetched in the background
// at most once a day into system/updates.txt, and the offer of a newer
// installer at the end of the session. Transfers go through our ftp_transfer
// program in the system folder; nothing downloaded is ever run.
#pragma once

#include <string>

namespace tervalix {

// Starts the listing of the update server without waiting, unless no server is
// configured or the update list is from today.
void START_UPDATE_TEST();
// Reports a failed update check, or offers the first newer installer of the
// update list.
void SCAN_UPDATE_LIST();
// Asks the user and downloads the installer into the system folder; logs
// instead when the run is unattended or the installer is there already.
void INSTALL_UPDATE(const std::string& installer_name);

std::string update_list_path();  // system/updates.txt

// A host name (letters, digits, '-' and '.' labels) or an IPv4 address,
// optionally followed by ":port".
bool is_plain_host_name(const std::string& server);

// Downloads pub/<remote_name> (pub/<folder>/<remote_name> when a folder is
// given) from server into target, writing the transfer's transcript to
// transcript; waits at most time_limit_seconds. True when the transfer
// succeeded and target exists.
bool ftp_download(const std::string& server, const std::string& remote_name, const std::string& target,
                  const std::string& transcript, int time_limit_seconds, const std::string& folder = "");

}  // namespace tervalix
