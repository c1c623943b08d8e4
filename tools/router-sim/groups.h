#pragma once

#include <pugixml.hpp>
#include <vector>

namespace routersim {

// The device entries a <group> names in groupinfo/members, a comma list of
// their `id`s, in that order; ids that no <device> has are left out.
std::vector<pugi::xml_node> group_members(pugi::xml_node devicelist, pugi::xml_node group);

} // namespace routersim
