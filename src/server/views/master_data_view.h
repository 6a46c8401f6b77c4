#pragma once
// How a refused deletion of a cash box or category reaches the main page: the
// handler's redirect carries a fixed code (never text), and the page turns it
// into the message of the matching window in the page language.
#include "http/request.h"

#include <string>

#include "server/pages/templates.h"

namespace master_data {

// Query parameters of the main page and the one code they carry.
inline constexpr const char* kParamMsgConta = "msg_conta";
inline constexpr const char* kParamMsgPlano = "msg_plano";
inline constexpr const char* kCodigoEmUso = "em_uso";

// Where the handlers send the browser: the main page with the boxes (or
// categories) window open, plus the refusal code when emUso.
std::string contasLocation(bool emUso = false);
std::string planosLocation(bool emUso = false);

// Sets MessageConta and MessageContaType ("error"), and MessagePlano and
// MessagePlanoType, when the request's query carries a known code; an absent
// or unknown code sets nothing, so {{#MessageConta}} sections stay closed.
void addWindowMessages(View& view, const http::Request& req, const std::string& lang);

}  // namespace master_data
