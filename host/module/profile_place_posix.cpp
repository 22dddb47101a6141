// A bare profile name lies in the user's home, as the module's portable
// profile code finds it.
#include "module/stored_profile.h"
#include "platform/portable/profile_path.h"

namespace host {

std::string BareProfilePath(const std::string& name) {
    return platform::portable::ResolveProfilePath(name.c_str());
}

}  // namespace host
