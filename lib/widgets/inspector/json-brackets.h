#pragma once

namespace corvane {

// Follows JSON text a byte at a time and tells the brackets that open or close a block,
// outside strings (escaped quotes included).
class JsonBracketScanner {
 public:
  // +1 for a bracket that opens a block, -1 for one that closes it, else 0.
  int step(char c) {
    if (inString_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        inString_ = false;
      return 0;
    }
    if (c == '"') inString_ = true;
    if (c == '{' || c == '[') return 1;
    if (c == '}' || c == ']') return -1;
    return 0;
  }
  // Ends any string still open (a JSON string never spans lines).
  void endString() { inString_ = escaped_ = false; }

 private:
  bool inString_ = false;
  bool escaped_ = false;
};

}  // namespace corvane
