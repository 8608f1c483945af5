#include "core/util/DescriptorLimit.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kestrine {

Status DescriptorLimit::raiseSoftToHard() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return Status::failure(std::string("Could not read the open file limit: ") + std::strerror(errno));
    // Some systems call the hard limit infinite yet refuse it as a soft one: ask for plenty instead.
    constexpr rlim_t plenty = 65536;
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? plenty : limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= wanted)
        return Status::success();
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return Status::failure("Could not raise the open file limit from " + std::to_string(before) + " to " +
                               std::to_string(wanted) + ": " + std::strerror(errno));
    return Status::success();
}

}  // namespace kestrine
