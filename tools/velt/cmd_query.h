// velt query and velt report: the search service from the command line.
#pragma once

namespace velt_tool {

// velt query [options] [KEY=VALUE ...]: searches as the search form does and
// prints "Found %d results" and the numbered titles.
int cmd_query(int argc, char** argv);
// velt report [options] [KEY=VALUE ...]: the service's report of the request.
int cmd_report(int argc, char** argv);

}  // namespace velt_tool
