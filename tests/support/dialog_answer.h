/*
 * Answers the editor's modal dialogs from inside their own main loop, as a
 * user's click on one of their buttons would: a timer finds the shown
 * dialog among the top-level windows and gives it the response.
 */
#ifndef PENTARI_TEST_DIALOG_ANSWER_H
#define PENTARI_TEST_DIALOG_ANSWER_H

#include <algorithm>
#include <string>
#include <vector>

#include <gtk/gtk.h>

/* The dialog shown on top: the last visible one among the top-level windows. */
inline GtkWidget *shown_dialog()
{
    GList *windows = gtk_window_list_toplevels();
    GtkWidget *dialog = nullptr;
    for (GList *w = windows; w; w = w->next)
        if (GTK_IS_DIALOG(w->data) && GTK_WIDGET_VISIBLE(w->data))
            dialog = GTK_WIDGET(w->data);
    g_list_free(windows);
    return dialog;
}

class DialogAnswers
{
  public:
    /* Each dialog that appears gets the next response; the last one repeats. */
    explicit DialogAnswers(std::vector<int> answers) : responses(std::move(answers))
    {
        timer = g_timeout_add(20, answer, this);
    }
    ~DialogAnswers() { g_source_remove(timer); }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    /* The primary text of each message dialog answered, in order. */
    std::vector<std::string> questions;

  private:
    std::vector<int> responses;
    size_t answered = 0;
    guint timer;

    static gboolean answer(gpointer data)
    {
        auto *self = static_cast<DialogAnswers *>(data);
        GtkWidget *dialog = shown_dialog();
        if (dialog == nullptr || self->responses.empty())
            return TRUE;
        if (GTK_IS_MESSAGE_DIALOG(dialog)) {
            gchar *text = nullptr;
            g_object_get(dialog, "text", &text, nullptr);
            self->questions.push_back(text ? text : "");
            g_free(text);
        }
        size_t index = std::min(self->answered++, self->responses.size() - 1);
        gtk_dialog_response(GTK_DIALOG(dialog), self->responses[index]);
        return TRUE;
    }
};

#endif
