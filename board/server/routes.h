#pragma once
// Which request goes where: the API, the /board pages, and the web folder
// for everything else. The operator's removal of an entry is not here: it
// is a command of the program (--remove), never a request.

#include <memory>
#include <string>

#include "board/server/http_types.h"
#include "board/server/last_screens.h"
#include "board/server/services.h"
#include "board/server/web_folder.h"

namespace board {

class Routes : public RequestHandler {
public:
    explicit Routes(Services& services);
    size_t body_limit(const std::string& method, const std::string& path) const override;
    void handle(Request request, Responder respond) override;

private:
    Response answer(const Request& request);

    Services& s_;
    std::unique_ptr<WebFolder> web_;
    std::unique_ptr<LastScreens> screens_;
};

}  // namespace board
