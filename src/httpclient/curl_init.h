// libcurl's process-wide initialisation, done once before the first use.
#pragma once

namespace budgora::httpclient::detail {
void globalInit();
}
