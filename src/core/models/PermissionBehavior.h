/*
 * Names the three decisions on a permission request and their text form.
 */
#pragma once

#include <string>

namespace kestrine {

enum class PermissionBehavior { allow, allowAlways, deny };

inline std::string text(PermissionBehavior behavior) {
    switch (behavior) {
        case PermissionBehavior::allow:
            return "allow";
        case PermissionBehavior::allowAlways:
            return "allowAlways";
        case PermissionBehavior::deny:
            return "deny";
    }
    // Reached only by a value outside the enumerators, which then reads as a refusal.
    return "deny";
}

}  // namespace kestrine
