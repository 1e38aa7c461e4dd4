// The HTML pages a person sees in the browser during sign-in.
#pragma once

#include <string>

namespace budgora::sandbox {

// The consent page: Allow and Deny post `requestId` back to the authorization endpoint.
std::string consentPage(const std::string& clientName, const std::string& email,
                        const std::string& requestId);
// A page with a heading and one paragraph (errors that cannot go back to the client).
std::string messagePage(const std::string& title, const std::string& message);

}  // namespace budgora::sandbox
