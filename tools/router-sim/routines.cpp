/*
 * Answers the trigger commands and keeps clock-relative times current by working directly on the
 * scenario's XML tree. Both classes hold pugixml handles, not copies, so the document must outlive
 * them. What set_active changes shows in the next list; times move only when update is called.
 */
#include "routines.h"

#include <stdexcept>
#include <string>

namespace routersim {
namespace {

constexpr const char* relative_time_attribute = "kivaro-seconds-from-now";

void collect(pugi::xml_node node, std::vector<std::pair<pugi::xml_node, std::int64_t>>& times)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (const pugi::xml_attribute offset = child.attribute(relative_time_attribute)) {
            std::size_t used = 0;
            const std::string text = offset.value();
            std::int64_t seconds = 0;
            try {
                // Parsing stops at the first non-digit: "12x" gives used = 2 against size 3 and is
                // rejected below. Empty or out-of-range text throws instead.
                seconds = std::stoll(text, &used);
            } catch (const std::logic_error&) {
                used = 0;
            }
            if (used == 0 || used != text.size())
                throw std::runtime_error("scenario: " + std::string(relative_time_attribute) +
                                         " needs a number, not \"" + text + "\"");
            child.remove_attribute(offset);
            times.emplace_back(child, seconds);
        }
        collect(child, times);
    }
}

} // namespace

Reply Routines::list(Firmware firmware) const
{
    if (firmware == Firmware::old)
        return bad_request();
    return xml_reply(serialised(m_triggerlist));
}

Reply Routines::set_active(const Params& params, Firmware firmware)
{
    const std::string active = param(params, "active");
    pugi::xml_node trigger = m_triggerlist.find_child_by_attribute(
        "trigger", "identifier", param(params, "ain").c_str());
    if (firmware == Firmware::old || !trigger || (active != "0" && active != "1"))
        return bad_request();
    pugi::xml_attribute flag = trigger.attribute("active");
    // Setting a null attribute does nothing, so a missing flag is created first.
    if (!flag)
        flag = trigger.append_attribute("active");
    flag.set_value(active.c_str());
    return text_reply(active);
}

RelativeTimes::RelativeTimes(pugi::xml_node root)
{
    collect(root, m_times);
}

// Counts from the stored offset, not the previous text, so repeated calls don't accumulate: offset
// 60 gives 1060 at 1000, then 1070 at 1010.
void RelativeTimes::update(std::int64_t now)
{
    for (auto& [element, seconds] : m_times)
        element.text().set(std::to_string(now + seconds).c_str());
}

} // namespace routersim
