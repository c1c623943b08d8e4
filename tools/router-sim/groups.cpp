/*
 * Resolves a group's member ids to device nodes, comparing each id as exact text, so a blank after
 * a comma prevents a match. Without groupinfo the result is empty.
 */
#include "groups.h"

#include <sstream>
#include <string>

namespace routersim {

std::vector<pugi::xml_node> group_members(pugi::xml_node devicelist, pugi::xml_node group)
{
    std::vector<pugi::xml_node> members;
    std::istringstream ids(group.child("groupinfo").child_value("members"));
    std::string id;
    while (std::getline(ids, id, ',')) {
        const pugi::xml_node member =
            devicelist.find_child_by_attribute("device", "id", id.c_str());
        if (member) {
            members.push_back(member);
        }
    }
    return members;
}

} // namespace routersim
