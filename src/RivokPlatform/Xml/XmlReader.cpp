#include "RivokPlatform/Xml/XmlReader.hpp"

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace rivok {

namespace {

constexpr std::string_view refusedEntityMessage =
    "declares a parameter or external entity, which is not read";

struct XmlParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// What the expat callbacks share for one document.
struct XmlReadState {
  XML_Parser parser = nullptr;
  XmlHandler* handler = nullptr;
  std::vector<XmlAttribute> attributes;
  std::exception_ptr thrown;
  bool refusedEntity = false;
};

XmlReadState& xmlState(void* data) {
  return *static_cast<XmlReadState*>(data);
}

// Exceptions must not unwind through expat's C frames: the first one stops
// the parser and is rethrown once expat has returned.
template <class Body>
void xmlGuarded(XmlReadState& state, Body body) {
  if (state.thrown) return;
  try {
    body();
  } catch (...) {
    state.thrown = std::current_exception();
    XML_StopParser(state.parser, XML_FALSE);
  }
}

void XMLCALL xmlElementStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  XmlReadState& state = xmlState(data);
  xmlGuarded(state, [&] {
    state.attributes.clear();
    for (const XML_Char** pair = attributes; *pair != nullptr; pair += 2) {
      state.attributes.push_back({pair[0], pair[1]});
    }
    state.handler->elementStart(name, state.attributes);
  });
}

void XMLCALL xmlElementEnd(void* data, const XML_Char* name) {
  XmlReadState& state = xmlState(data);
  xmlGuarded(state, [&] { state.handler->elementEnd(name); });
}

void XMLCALL xmlCharacters(void* data, const XML_Char* text, int length) {
  XmlReadState& state = xmlState(data);
  xmlGuarded(state,
             [&] { state.handler->characters(std::string_view(text, static_cast<std::size_t>(length))); });
}

void XMLCALL xmlEntityDeclared(void* data, const XML_Char*, int isParameterEntity, const XML_Char*, int,
                               const XML_Char*, const XML_Char* systemId, const XML_Char*, const XML_Char*) {
  // Internal general entities are plain text and stay under the amplification
  // guard; anything that names another resource, or a parameter entity that
  // could reshape the DTD, ends the reading.
  if (isParameterEntity != 0 || systemId != nullptr) {
    XmlReadState& state = xmlState(data);
    state.refusedEntity = true;
    XML_StopParser(state.parser, XML_FALSE);
  }
}

int XMLCALL xmlExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                              const XML_Char*) {
  // Never fetched; refusing makes the reference an error rather than silently empty.
  return XML_STATUS_ERROR;
}

}  // namespace

std::optional<XmlError> readXml(ByteView document, XmlHandler& handler) {
  const std::unique_ptr<XML_ParserStruct, XmlParserFree> parser(XML_ParserCreate(nullptr));
  if (!parser) throw std::bad_alloc();
  XmlReadState state;
  state.parser = parser.get();
  state.handler = &handler;
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), xmlElementStart, xmlElementEnd);
  XML_SetCharacterDataHandler(parser.get(), xmlCharacters);
  XML_SetEntityDeclHandler(parser.get(), xmlEntityDeclared);
  XML_SetExternalEntityRefHandler(parser.get(), xmlExternalEntity);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  // expat takes an int length, so large documents go in pieces.
  constexpr std::size_t piece = std::size_t{1} << 20;
  std::size_t offset = 0;
  XML_Status status = XML_STATUS_OK;
  do {
    const std::size_t length = std::min(piece, document.size() - offset);
    const bool last = offset + length == document.size();
    const char* bytes = reinterpret_cast<const char*>(document.data()) + offset;
    status = XML_Parse(parser.get(), bytes, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
    offset += length;
  } while (status == XML_STATUS_OK && offset < document.size());

  if (state.thrown) std::rethrow_exception(state.thrown);
  if (status == XML_STATUS_OK) return std::nullopt;
  XmlError error;
  error.message = state.refusedEntity ? std::string(refusedEntityMessage)
                                      : std::string(XML_ErrorString(XML_GetErrorCode(parser.get())));
  error.line = XML_GetCurrentLineNumber(parser.get());
  error.column = XML_GetCurrentColumnNumber(parser.get());
  return error;
}

}  // namespace rivok
