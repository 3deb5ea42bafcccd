// Writes a copy of a brand configuration document in which every brand's
// "apiHosts" is replaced by the given hosts (and "cdnHost" by the given origin),
// keeping everything else as it stands. Local builds use it to point the built-in
// brands at the sample back end.
//
//   brands-localize IN OUT API_HOST [API_HOST...] --cdn ORIGIN
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: brands-localize IN OUT API_HOST [API_HOST...] [--cdn ORIGIN]\n";
    return 2;
  }
  std::vector<std::string> hosts;
  std::string cdn;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cdn" && i + 1 < argc)
      cdn = argv[++i];
    else
      hosts.push_back(arg);
  }
  std::ifstream in(argv[1]);
  nlohmann::ordered_json doc = nlohmann::ordered_json::parse(in);
  for (auto& brand : doc.at("brands")) brand["apiHosts"] = hosts;
  if (!cdn.empty()) doc["cdnHost"] = cdn;
  std::ofstream out(argv[2]);
  out << doc.dump(2) << "\n";
  return out.good() ? 0 : 1;
}
