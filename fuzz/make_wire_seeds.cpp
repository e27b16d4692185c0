// make_wire_seeds OUT_DIR FILE...: writes the wire form of each FILE's tokens, as the bridge
// would send them and framed as the wire target reads its input (two bytes with the text's
// length, the records, the text), to OUT_DIR/<file name>.wire; files that do not lex, or whose
// text is longer than 65535 bytes, are skipped. The wire target's seeds are made this way from the
// derive target's.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tokens/lexer.h"
#include "tokens/wire.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_wire_seeds OUT_DIR FILE...\n");
    return 2;
  }
  std::string out_dir = argv[1];
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    shadecast::tokens::Lexed lexed = shadecast::tokens::lex(source);
    if (lexed.error) continue;
    shadecast::tokens::WireTokens wire = shadecast::tokens::encode_wire(lexed.tokens);
    if (wire.text.size() > 0xFFFF) continue;
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    std::ofstream out(out_dir + "/" + name + ".wire", std::ios::binary);
    out.put(static_cast<char>(wire.text.size() & 0xFF));
    out.put(static_cast<char>(wire.text.size() >> 8));
    out.write(reinterpret_cast<const char*>(wire.records.data()),
              static_cast<std::streamsize>(wire.records.size() * sizeof(wire.records[0])));
    out.write(wire.text.data(), static_cast<std::streamsize>(wire.text.size()));
    ++written;
  }
  std::printf("%d wire seeds written to %s\n", written, out_dir.c_str());
  return 0;
}
