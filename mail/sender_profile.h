#pragma once

// The sender profile "Signon.cfg", an INI file in the program folder:
//   [SIGN ON]  Service = the dial-up entry in use, "Non-Dialup" when none
//   [<SERVICE in capitals>]  User Name, Full Name, Return Email,
//                            DNS Number (an address or "None Entered"),
//                            Modem Always On (1 or 0)

#include <string>
#include <vector>

namespace lks::mail {

struct TSignOnRec {
    std::string Service;
    std::string UserName;
    std::string FullName;
    std::string ReturnEmail;
    std::string DnsNumber;
    bool ModemAlwaysOn = false;
};

// Reads the profile of the file's service; missing keys keep the profile's current values.
void ReadSignOn(const std::string& path, TSignOnRec& profile);
// Writes the service and its five keys.
void WriteSignOn(const std::string& path, TSignOnRec& profile);
// Writes the service only.
void WriteSignOnService(const std::string& path, TSignOnRec& profile);

// The DNS servers a run uses, rebuilt each time: the profile's number first (unless it is
// empty or "None Entered"), then the system's servers, each once.
std::string DnsServerList(const std::string& dnsNumber, const std::vector<std::string>& system);

// Four decimal parts separated by dots: the first from 1 to 254, the others from 0 to 254.
bool IsValidIPv4(const std::string& text);

}  // namespace lks::mail
