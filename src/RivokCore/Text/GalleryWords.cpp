#include "RivokCore/Text/GalleryWords.hpp"

#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Locale/TextFolding.hpp"

namespace rivok {

std::vector<std::string> splitOnNonAlphanumerics(std::string_view text, std::size_t maxSplits,
                                                 bool omittingEmpty) {
  std::vector<std::string> pieces;
  std::string piece;
  // Only a piece that is kept counts as a cut, so dropped empty pieces do not
  // use up the limit.
  const auto cut = [&] {
    if (piece.empty() && omittingEmpty) return false;
    pieces.push_back(std::move(piece));
    piece.clear();
    return true;
  };

  const std::vector<std::string> characters = graphemeClusters(text);
  std::size_t i = 0;
  if (maxSplits > 0) {
    for (; i < characters.size(); ++i) {
      const std::string& character = characters[i];
      if (isLetterCharacter(character) || isNumberCharacter(character)) {
        piece += character;
        continue;
      }
      if (cut() && pieces.size() == maxSplits) {
        ++i;
        break;
      }
    }
  }
  for (; i < characters.size(); ++i) piece += characters[i];
  if (!piece.empty() || !omittingEmpty) pieces.push_back(std::move(piece));
  return pieces;
}

std::vector<std::string> foldedWords(std::string_view text) {
  return splitOnNonAlphanumerics(lowercasedFold(text, TextFold::caseAndDiacritics));
}

std::string lowercasedFold(std::string_view text, TextFold fold) {
  std::string folded = foldedText(text, fold);
  // Folded ASCII is lower case already.
  for (char c : folded) {
    if (static_cast<unsigned char>(c) >= 0x80) return lowercased(folded, "");
  }
  return folded;
}

}  // namespace rivok
